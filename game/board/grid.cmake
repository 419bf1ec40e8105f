target_sources(${BLIB_MODULE} PRIVATE HexGrid.cpp)
