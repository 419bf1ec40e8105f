#pragma once

// Registers the dump keys of the game's lasting parts: "user", "pages", "analytics".
void registerGameDumpKeys();
