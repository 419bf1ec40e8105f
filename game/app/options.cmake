# Options panel and quit page; the launch reads the sign-in and share files of the screens folder.
target_sources(${BLIB_MODULE} PRIVATE PageOption.cpp PageOptionSlider.cpp PageQuitGame.cpp StoreNotice.cpp PageSettings.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_ui blib_game_progress blib_game_screens)
