// Extraction mode (/X): every payload file into the current directory.
#pragma once

// Creates the installation's folder layout under the current directory and
// writes every payload file of the script into it, whatever the blocks say.
// Failures are silent; nothing is logged or written to the registry.
void ExtractPayload();
