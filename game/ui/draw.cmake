# The drawing half of the screens framework: builders, animations, tips, number labels, the loading
# overlay and the dialogs.
target_sources(${BLIB_MODULE} PRIVATE
  BlockLayer.cpp HelperBuilders.cpp HelperAnims.cpp HelperTips.cpp LabelNum.cpp Loading.cpp PagesOverlay.cpp
  Dialog.cpp Confirm.cpp QuitConfirm.cpp ReplayConfirm.cpp)
target_link_libraries(${BLIB_MODULE} PUBLIC blib_game_app blib_game_services)
