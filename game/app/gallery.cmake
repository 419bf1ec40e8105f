target_sources(${BLIB_MODULE} PRIVATE BubbleGallery.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_board blib_game_ui)
