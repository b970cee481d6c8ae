@echo off
rem Install command for an Intune Win32 app or a Configuration Manager
rem application, run as SYSTEM from the content folder, which holds the
rem package (tlvpatch.exe, tlvIni.ini, SET\) and this script:
rem
rem   install.cmd
rem
rem It runs tlvpatch.exe /Silent and ends with its exit code. Nothing is kept
rem for detection: once the level is recorded the applier itself writes
rem HKLM\SOFTWARE\TolvaPatch\<product> (32-bit view), which the app's registry
rem detection rule reads.
setlocal
start "" /wait "%~dp0tlvpatch.exe" /Silent
exit /b %ERRORLEVEL%
