target_sources(${BLIB_MODULE} PRIVATE
  Widget.cpp Button.cpp CheckBox.cpp ImageView.cpp MenuItem.cpp LoadingBar.cpp ScrollView.cpp TextField.cpp)
