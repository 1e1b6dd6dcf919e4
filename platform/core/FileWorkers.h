// Threads kept for the process that do file work while the program goes on:
// flushing a finished file to disk, writing a block behind the writer's back,
// closing a file whose last close frees its pages.
#pragma once

// Runs run(context) on one of the workers, in the order given, as soon as one
// is free (at most eight run at once). False when none can take it (no
// memory, no thread, or a child forked from the process that made them): the
// caller does the work itself. What is given is done before the program
// ends, even when it ends with work outstanding.
bool RunOnFileWorker(void (*run)(void*), void* context) noexcept;

// Finishes the work given so far and ends the workers' threads; work given
// afterwards makes new ones. For a process about to fork a child that goes on
// running (a test's death test): the child has none of its parent's threads,
// and the leak check at its exit names each one it was told of and cannot
// find. Called where no other thread gives work meanwhile.
void EndFileWorkers() noexcept;

// How many worker threads there are now.
int FileWorkerCount() noexcept;
