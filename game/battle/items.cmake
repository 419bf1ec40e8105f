target_sources(${BLIB_MODULE} PRIVATE BattleItems.cpp)
# The level opens the single-item purchase and reads the stage-entry dialog's item choice; the screens
# folder links back to the level, a cycle the static libraries' repeated link pass resolves.
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_screens)
