target_sources(${BLIB_MODULE} PRIVATE BattleEnd.cpp)
# The level end opens the result and pause pages and tells the home map what to do on its return.
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_screens blib_game_progress blib_game_app)
