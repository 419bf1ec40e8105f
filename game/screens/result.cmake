# The win, failure and pause pages over a level.
target_sources(${BLIB_MODULE} PRIVATE Win.cpp Failure.cpp PagePause.cpp LevelReplay.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_battle blib_game_ui blib_game_progress blib_game_board blib_game_app)
