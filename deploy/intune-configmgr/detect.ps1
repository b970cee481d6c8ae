# Detection script for an Intune Win32 app or a Configuration Manager
# application installed with install.cmd: "installed" only when tlvkit.exe
# says that the patch is recorded on this machine (exit code 12), reading the
# installation record in the Windows directory with the applier's own rules.
# Set $package to the PACKAGE-NAME given to install.cmd.
$package = 'HARBORSTONE-V65-Patch3'

$keep = if ($env:ProgramW6432) { $env:ProgramW6432 } else { $env:ProgramFiles }
$keep = Join-Path $keep 'TolvaPatch'
$kit = Join-Path $keep 'tlvkit.exe'
if (-not (Test-Path -LiteralPath $kit)) { exit 1 }
& $kit check (Join-Path $keep $package) $env:WINDIR | Out-Null
if ($LASTEXITCODE -eq 12) { Write-Output 'installed'; exit 0 }
exit 1
