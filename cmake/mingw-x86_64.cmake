set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Every program: Terminal Server aware (on a Remote Desktop session host a
# program without the flag may get a per-user Windows directory, where the
# installation record is not), relocatable anywhere in the 64-bit address
# space (high-entropy ASLR) and with no executable data (NX).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--tsaware -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat")
