#ifndef CLEANUP_H
#define CLEANUP_H

// Closes every document window without prompts, flushes deferred deletes and
// restores the start values of the analysis state: a clean slate between tests.
void closeAllDocuments();

#endif
