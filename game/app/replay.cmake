# Each level's replay: recorded in every run, played back by --replay.
target_sources(${BLIB_MODULE} PRIVATE Replay.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_progress PkgConfig::XXHASH)
