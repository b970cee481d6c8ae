@echo off
rem Install command for an Intune Win32 app or a Configuration Manager
rem application, run as SYSTEM from the content folder, which holds the
rem package (tlvpatch.exe, tlvIni.ini, SET\), tlvkit.exe and this script:
rem
rem   install.cmd PACKAGE-NAME
rem
rem It runs tlvpatch.exe /Silent and ends with its exit code. Once the patch is
rem on the machine (exit code 0 or 12) it keeps what detect.ps1 reads, because
rem the content folder is removed after the install:
rem   %ProgramW6432%\TolvaPatch\tlvkit.exe
rem   %ProgramW6432%\TolvaPatch\PACKAGE-NAME\tlvIni.ini
rem Only administrators can write below Program Files, and ProgramW6432 names
rem the same folder to 32-bit and 64-bit processes (deployment agents run
rem install commands as 32-bit processes). When those files cannot be kept,
rem it ends with 99: the patch is on the machine, but detection cannot see it.
setlocal
if "%~1"=="" (
  echo usage: install.cmd PACKAGE-NAME 1>&2
  exit /b 13
)
set "KEEP=%ProgramW6432%"
if not defined KEEP set "KEEP=%ProgramFiles%"
set "KEEP=%KEEP%\TolvaPatch"

start "" /wait "%~dp0tlvpatch.exe" /Silent
set RESULT=%ERRORLEVEL%
if not "%RESULT%"=="0" if not "%RESULT%"=="12" exit /b %RESULT%

if not exist "%KEEP%\%~1\" mkdir "%KEEP%\%~1"
copy /y "%~dp0tlvkit.exe" "%KEEP%\tlvkit.exe" >nul
if errorlevel 1 goto not_kept
copy /y "%~dp0tlvIni.ini" "%KEEP%\%~1\tlvIni.ini" >nul
if errorlevel 1 goto not_kept
exit /b %RESULT%

:not_kept
echo install.cmd: the patch is applied, but %KEEP% could not be written 1>&2
exit /b 99
