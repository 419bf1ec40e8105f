# blib --level N goes through the level's own entry.
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_battle)
