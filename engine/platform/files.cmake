target_sources(${BLIB_MODULE} PRIVATE FileUtils.cpp Clock.cpp Random.cpp MessageBox.cpp)
