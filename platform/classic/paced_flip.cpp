// The system's DirectDraw with every flip of a primary surface held to the next 1/60 s slot.
//
// The game keeps calling the system's objects. Only two of their methods are ours: the DirectDraw
// object's CreateSurface and a primary surface's Flip. Each object made here gets a copy of its
// interface's method table, in COM's documented layout, with that one entry replaced; the
// system's table and every other object are left alone.
#include <windows.h>

#include <ddraw.h>
#include <mmsystem.h>

#include <cstddef>

#include "platform/host/pacing.h"

namespace {
// Methods of IDirectDraw7 and IDirectDrawSurface7 in interface order, IUnknown's three first.
constexpr std::size_t DIRECTDRAW7_METHODS = 30;
constexpr std::size_t CREATE_SURFACE_METHOD = 6;
constexpr std::size_t SURFACE7_METHODS = 49;
constexpr std::size_t FLIP_METHOD = 11;

// So that Sleep wakes within a millisecond; the system's default tick of 15.6 ms is a frame.
constexpr UINT TIMER_RESOLUTION_MS = 1;
constexpr LONGLONG MS_PER_SECOND = 1000;

using Method = void*;
using CreateSurfaceMethod = HRESULT(STDMETHODCALLTYPE*)(IDirectDraw7*, DDSURFACEDESC2*,
                                                        IDirectDrawSurface7**, IUnknown*);
using FlipMethod = HRESULT(STDMETHODCALLTYPE*)(IDirectDrawSurface7*, IDirectDrawSurface7*, DWORD);

Method pacedDirectDrawMethods[DIRECTDRAW7_METHODS];
Method pacedSurfaceMethods[SURFACE7_METHODS];
Method systemCreateSurface = nullptr;
Method systemFlip = nullptr;
pacing::Slots slots;

Method*& MethodsOf(void* object)
{
    return *static_cast<Method**>(object);
}

// The first object of a kind fills the table its kind shares.
void GiveMethods(void* object, Method* paced, std::size_t count, std::size_t replaced, Method ours,
                 Method* system)
{
    if (*system == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            paced[i] = MethodsOf(object)[i];
        }
        *system = paced[replaced];
        paced[replaced] = ours;
    }
    MethodsOf(object) = paced;
}

LONGLONG Ticks()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// Sleeps, never spins, until the slot's deadline (pacing.cpp holds the rule).
void WaitForSlot()
{
    const LONGLONG deadline = pacing::NextDeadline(slots, Ticks());
    for (LONGLONG left = deadline - Ticks(); left > 0; left = deadline - Ticks()) {
        Sleep(static_cast<DWORD>((left * MS_PER_SECOND + slots.ticksPerSecond - 1) /
                                 slots.ticksPerSecond));
    }
}

// A flip that answers busy is tried again at once by the game; only the first try waits.
HRESULT STDMETHODCALLTYPE PacedFlip(IDirectDrawSurface7* surface, IDirectDrawSurface7* target,
                                    DWORD flags)
{
    WaitForSlot();
    HRESULT result = reinterpret_cast<FlipMethod>(systemFlip)(surface, target, flags);
    if (result == DDERR_WASSTILLDRAWING) {
        pacing::FlipWasBusy(slots);
    }
    return result;
}

HRESULT STDMETHODCALLTYPE PacedCreateSurface(IDirectDraw7* directDraw, DDSURFACEDESC2* description,
                                             IDirectDrawSurface7** surface, IUnknown* outer)
{
    HRESULT result = reinterpret_cast<CreateSurfaceMethod>(systemCreateSurface)(
        directDraw, description, surface, outer);
    if (result == DD_OK && (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0) {
        GiveMethods(*surface, pacedSurfaceMethods, SURFACE7_METHODS, FLIP_METHOD,
                    reinterpret_cast<Method>(PacedFlip), &systemFlip);
    }
    return result;
}
}  // namespace

HRESULT PacedDirectDrawCreateEx(GUID* device, void** object, REFIID interfaceId, IUnknown* outer)
{
    HRESULT result = DirectDrawCreateEx(device, object, interfaceId, outer);
    if (result != DD_OK) {
        return result;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    slots.ticksPerSecond = frequency.QuadPart;
    // Held until the process ends, when the system gives it back.
    timeBeginPeriod(TIMER_RESOLUTION_MS);
    GiveMethods(*object, pacedDirectDrawMethods, DIRECTDRAW7_METHODS, CREATE_SURFACE_METHOD,
                reinterpret_cast<Method>(PacedCreateSurface), &systemCreateSurface);
    return result;
}
