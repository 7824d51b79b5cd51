// A library to preload (LD_PRELOAD) into a zelvo run so that its syncs return at once without
// waiting for the disk: the run's time with it, against the time without, is what the syncs cost.

extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
