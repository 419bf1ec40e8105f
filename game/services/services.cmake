# The sound-effect call, shared by every game folder.
target_sources(${BLIB_MODULE} PRIVATE Sound.cpp)
