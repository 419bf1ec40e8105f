# The rolling backups of the save taken at launch.
target_sources(${BLIB_MODULE} PRIVATE SaveBackups.cpp)
