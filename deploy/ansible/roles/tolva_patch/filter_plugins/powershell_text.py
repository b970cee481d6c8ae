"""The one way a value enters the PowerShell this role runs: as a literal."""

# PowerShell ends a single-quoted string at any of these, not only at '.
_SINGLE_QUOTES = "'\u2018\u2019\u201a\u201b"


def powershell_literal(value):
    """The text as a PowerShell single-quoted string that holds it exactly.

    Inside such a string nothing is expanded, and a quote is written twice.
    """
    text = str(value)
    if "\0" in text:
        raise ValueError("a NUL character cannot reach PowerShell")
    return "'" + "".join(c + c if c in _SINGLE_QUOTES else c for c in text) + "'"


class FilterModule:
    def filters(self):
        return {"tolva_patch_powershell_literal": powershell_literal}
