# The accessibility settings every screen asks.
target_sources(${BLIB_MODULE} PRIVATE Accessibility.cpp)
