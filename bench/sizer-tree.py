# Makes the folder tree bench/sizer measures, like a home folder's caches:
# files of 0 to 12 KiB (a tenth empty), some sparse, some hard links inside the
# tree and symbolic links.
#
#   python3 sizer-tree.py FILES ROOT SHAPE
#
# SHAPE "wide": 2,500 folders three levels deep (a25/b10/c10), about 80
# entries each. SHAPE "small-folders": folders of about 20 entries five levels
# deep (aN/b6/c6/d6/e6), where a walk spends its time opening and listing
# folders.
import os, random, sys

count, root, shape = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rng = random.Random(7)
data = os.urandom(12 * 1024)
folders = []
if shape == "wide":
    for a in range(25):
        for b in range(10):
            for c in range(10):
                folders.append(os.path.join(root, f"a{a}", f"b{b}", f"c{c}"))
elif shape == "small-folders":
    # Leaves of about 20 files; every folder above them holds 6 folders.
    tops = max(1, round(count / 20 / 6**4))
    for a in range(tops):
        for b in range(6):
            for c in range(6):
                for d in range(6):
                    for e in range(6):
                        folders.append(os.path.join(root, f"a{a}", f"b{b}", f"c{c}", f"d{d}", f"e{e}"))
else:
    sys.exit(f"unknown tree shape {shape}")
for folder in folders:
    os.makedirs(folder)
made = []
for i in range(count):
    path = os.path.join(folders[i % len(folders)], f"file-{i}.dat")
    kind = rng.random()
    if kind < 0.01 and made:
        os.link(rng.choice(made), path)
        continue
    if kind < 0.02 and made:
        os.symlink(rng.choice(made), path)
        continue
    fd = os.open(path, os.O_CREAT | os.O_WRONLY, 0o644)
    if kind < 0.12:
        pass
    elif kind < 0.14:
        os.ftruncate(fd, 1 << 20)
        os.pwrite(fd, b"x", 1 << 19)
    else:
        os.write(fd, data[: rng.randint(1, len(data))])
    os.close(fd)
    made.append(path)
