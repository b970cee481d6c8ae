// tolva_planted.dll: the DLL that platform_probe.exe finds planted beside it.
// It does nothing; whether it loads is all the probe asks.
#include <windows.h>

extern "C" __declspec(dllexport) int tolvaPlanted() { return 1; }
