// Clearing each platform module's per-test state; testing_controls::ResetPlatform calls them all.
#pragma once

namespace platform {
// The message queue, the window and the quit state (messages.cpp).
void ResetMessages();
// No operation made to fail (faults.cpp).
void ResetFaults();
// The linked resources back in place of any test resources (resources.cpp).
void ResetResources();
// No surface lost or busy, Restore no longer failing (surface.cpp).
void ResetSurfaces();
}  // namespace platform
