@echo off
rem Group Policy computer start-up script. It runs as SYSTEM before anyone
rem logs on; its one parameter (the GPO's "Script Parameters") is the package
rem folder, with tlvkit.exe in the folder above it:
rem
rem   tolva-patch-startup.cmd \\fileserver\patches\HARBORSTONE-V65-Patch3
rem
rem A machine that already has the patch (tlvkit.exe check says 12) is skipped
rem with exit code 0; otherwise it runs tlvpatch.exe /Silent and ends with its
rem exit code (the applier writes each outcome to the Application event log
rem itself). Group Policy ignores
rem the exit code: after 3 or 9 the script simply runs again at the next
rem start-up.
setlocal
if "%~1"=="" (
  echo usage: tolva-patch-startup.cmd PACKAGE-FOLDER 1>&2
  exit /b 13
)
set "PACKAGE=%~1"
"%PACKAGE%\..\tlvkit.exe" check "%PACKAGE%" "%WINDIR%" >nul 2>&1
if %ERRORLEVEL%==12 exit /b 0
start "" /wait "%PACKAGE%\tlvpatch.exe" /Silent
exit /b %ERRORLEVEL%
