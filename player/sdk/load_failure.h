#pragma once
#include <string>

class ChunkFileReaderC;

// How a part of a document that cannot be played says why: one line
// "- <kind> '<file>': <reason>" (or "- <kind>: <reason>" without a file) in
// the load's error list, which the viewer sees when the load fails, and the
// same without the dash in the debug output. Every importer and the document
// reader report through this, so the lines read alike. A file name longer
// than 200 characters is cut.
void report_load_failure(ChunkFileReaderC* reader, const char* kind, const std::string& file,
                         const std::string& reason);
