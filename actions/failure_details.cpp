#include "actions/failure_details.h"

char failedFile[FAILED_FILE_SIZE];
char failedRegistryValue[FAILED_REGISTRY_VALUE_SIZE];
char alteredFile[260];
char busyFile[260];
char fullVolume[260];
char neededBytes[24];
