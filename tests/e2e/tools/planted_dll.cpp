// tolva_planted.dll: the DLL that platform_probe.exe finds planted beside it.
// It does nothing; whether it loads is all the probe asks.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
