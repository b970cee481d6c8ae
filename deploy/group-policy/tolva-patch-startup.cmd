@echo off
rem Group Policy computer start-up script. It runs as SYSTEM before anyone
rem logs on; its one parameter (the GPO's "Script Parameters") is the package
rem folder, with tlvkit.exe in the folder above it:
rem
rem   tolva-patch-startup.cmd \\fileserver\patches\HARBORSTONE-V65-Patch3
rem
rem Nothing is run from the share. The package and tlvkit.exe are first copied
rem to %ProgramData%\TolvaPatch\staging, whose ACL is reset to SYSTEM and
rem Administrators only; the Authenticode signatures of both copies are then
rem checked against the signer pinned below, and only the checked copies run.
rem No elevation prompt shows a signer to anyone here, so this check is the
rem one that stands for it.
rem
rem A machine that already has the patch (tlvkit.exe check says 12) is skipped
rem with exit code 0; otherwise it runs tlvpatch.exe /Silent and ends with its
rem exit code (the applier writes each outcome to the Application event log
rem itself). Group Policy ignores the exit code: after 3 or 9 the script
rem simply runs again at the next start-up. The script's own refusals, each
rem with a line on standard error, before any program of the package runs:
rem   13  no package folder given
rem   20  the staging folder cannot be made, secured or filled
rem   21  a signature is missing, not valid or not the pinned signer's, or
rem       PowerShell (which checks it) is missing
rem   22  no signer pinned, and unsigned programs not allowed
setlocal EnableExtensions

rem ---- Set before deploying ---------------------------------------------------
rem The thumbprint (SHA-1, as certificate tools show it) of the certificate that
rem signs your packages' tlvpatch.exe and tlvkit.exe.
set "TOLVA_SIGNER_THUMBPRINT="
rem 1: with no thumbprint above, run the programs unchecked. Only for a trial
rem on machines and shares that no one else can write.
set "TOLVA_ALLOW_UNSIGNED="
rem -----------------------------------------------------------------------------

if "%~1"=="" (
  echo usage: tolva-patch-startup.cmd PACKAGE-FOLDER 1>&2
  exit /b 13
)
set "SOURCE=%~f1"
set "NAME=%~nx1"
if not defined NAME set "NAME=package"
if not defined TOLVA_SIGNER_THUMBPRINT if not "%TOLVA_ALLOW_UNSIGNED%"=="1" (
  echo tolva-patch-startup: refused: no signer pinned. Set TOLVA_SIGNER_THUMBPRINT at the top of this script ^(or TOLVA_ALLOW_UNSIGNED=1 for a trial^). 1>&2
  exit /b 22
)
set "POWERSHELL=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe"
if defined TOLVA_SIGNER_THUMBPRINT if not exist "%POWERSHELL%" (
  echo tolva-patch-startup: refused: %POWERSHELL% is missing, so no signature can be checked. 1>&2
  exit /b 21
)

rem The staging folder: its parent made Administrators' and SYSTEM's alone
rem (owner and ACL, whoever made it first: any user may create folders in
rem %ProgramData%), then the folder itself made afresh below it.
set "ROOT=%ProgramData%\TolvaPatch"
set "STAGING=%ROOT%\staging"
set "STAGE=%STAGING%\%NAME%"
rem Each step's own exit code is tested on a line of its own ("||" is not
rem judged alike by every cmd.exe).
if not exist "%ROOT%\" mkdir "%ROOT%"
if not exist "%ROOT%\" goto staging_failed
icacls "%ROOT%" /setowner *S-1-5-32-544 /T /C /Q >nul
if errorlevel 1 goto staging_failed
icacls "%ROOT%" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F /Q >nul
if errorlevel 1 goto staging_failed
if exist "%STAGING%\" rmdir /s /q "%STAGING%"
if exist "%STAGING%" goto staging_failed
mkdir "%STAGE%"
if not exist "%STAGE%\" goto staging_failed
xcopy "%SOURCE%" "%STAGE%\" /E /I /H /R /Y /Q >nul
if errorlevel 1 goto staging_failed
copy /y "%SOURCE%\..\tlvkit.exe" "%STAGING%\tlvkit.exe" >nul
if errorlevel 1 goto staging_failed
if not exist "%STAGE%\tlvpatch.exe" goto staging_failed

if not defined TOLVA_SIGNER_THUMBPRINT goto unchecked
call :check_signature "%STAGING%\tlvkit.exe"
if errorlevel 1 goto signature_refused
call :check_signature "%STAGE%\tlvpatch.exe"
if errorlevel 1 goto signature_refused
goto checked
:unchecked
echo tolva-patch-startup: warning: running unsigned programs ^(TOLVA_ALLOW_UNSIGNED=1^). 1>&2
:checked

set "RESULT=0"
"%STAGING%\tlvkit.exe" check "%STAGE%" "%WINDIR%" >nul 2>&1
if %ERRORLEVEL%==12 goto done
start "" /wait "%STAGE%\tlvpatch.exe" /Silent
set "RESULT=%ERRORLEVEL%"
:done
rmdir /s /q "%STAGING%"
exit /b %RESULT%

rem Valid, and signed by the pinned certificate: PowerShell must say so in
rem words, so that a PowerShell that runs nothing (a stub) passes nothing. Its
rem answer goes through a file in the staging folder, which only SYSTEM and
rem Administrators can write.
:check_signature
set "TOLVA_CHECKED_FILE=%~1"
set "VERDICT="
"%POWERSHELL%" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$s = Get-AuthenticodeSignature -LiteralPath $env:TOLVA_CHECKED_FILE; $pin = $env:TOLVA_SIGNER_THUMBPRINT -replace '\s', ''; if ($s.Status -eq 'Valid' -and $s.SignerCertificate.Thumbprint -eq $pin) { 'TOLVA-SIGNER-PINNED' }" >"%STAGING%\verdict.txt" 2>nul
set /p VERDICT=<"%STAGING%\verdict.txt"
del "%STAGING%\verdict.txt"
if not "%VERDICT%"=="TOLVA-SIGNER-PINNED" (
  echo tolva-patch-startup: refused: %~1 is not validly signed by the certificate %TOLVA_SIGNER_THUMBPRINT%. 1>&2
  exit /b 1
)
exit /b 0

:staging_failed
echo tolva-patch-startup: refused: cannot stage the package in %STAGE% for SYSTEM and Administrators only. 1>&2
if exist "%STAGING%\" rmdir /s /q "%STAGING%"
exit /b 20

:signature_refused
rmdir /s /q "%STAGING%"
exit /b 21
