// The scene code and the frame clock: the program starts on the title's set-up.
#include "game/scene.h"

std::uint8_t scene = SCENE_TITLE_INIT;
DWORD now = 0;
