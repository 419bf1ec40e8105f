# Daily sign-in, coupons, sharing and the debug page.
target_sources(${BLIB_MODULE} PRIVATE CfgDoc.cpp RewardFly.cpp PageSign.cpp PageShared.cpp PageShareChooser.cpp PageCDKey.cpp PageDebug.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_ui blib_game_progress blib_game_board blib_game_app)
