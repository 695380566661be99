# A Python simulator that ends while the display plug-in draws: it loads the plug-in with ctypes,
# opens it, asks for FRAMES frames at random gaps (from SEED) and ends at the end of the
# interpreter right after the last, without unloading it ("random": 0 to 4 frames, and the end 0
# to 50 ms later). Prints "ending" as it ends; its status is 7.
#
#   python3 ending_host.py LIBRARY FRAMES|random SEED

import ctypes
import random
import sys
import time

library, frames, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(seed)
panel = ctypes.CDLL(library)
if panel.PNL1_harrowPanel__init() != 1:
    sys.exit("the panel did not open")
count = rng.randint(0, 4) if frames == "random" else int(frames)
for _ in range(count):
    time.sleep(rng.uniform(0, 0.02))
    panel.PNL1_harrowPanel__draw()
if frames == "random":
    time.sleep(rng.uniform(0, 0.05))
print("ending", flush=True)
raise SystemExit(7)
