target_sources(${BLIB_MODULE} PRIVATE HttpClient.cpp PercentEncoding.cpp)
