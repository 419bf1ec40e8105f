# Analytics events and the sound-effect call, shared by every game folder.
target_sources(${BLIB_MODULE} PRIVATE Analytics.cpp Sound.cpp)
