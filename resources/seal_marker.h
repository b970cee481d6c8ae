/* The bytes that open the seal resource of tlvpatch.exe (applier.rc), which
   `tlvkit build` looks for in the package's copy of the executable to write
   the seal digest after them. They must appear nowhere else in it. */
#define SEAL_MARKER "TLVPATCH-SEAL-1:"
