target_sources(${BLIB_MODULE} PRIVATE Base64.cpp Xxtea.cpp KeyValueStore.cpp StoreCopy.cpp)
