"""A short soak of mixed uploads, downloads, ZIPs and deletions from several
clients at once; the long one is bench/soak.py."""
import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
from soak import soak  # noqa: E402
from conftest import UNDER_WINE  # noqa: E402


# Under wine the file send (TransmitFile) of a download whose client reset
# the connection can stay pending for good, never failing as Windows' does,
# so the file stays open until the program ends and a deletion of it waits
# for that: the soak's abandoned downloads leave such files in the share.
# Random, so not strict.
@pytest.mark.xfail(UNDER_WINE, reason="wine can leave the file send to a reset connection pending")
def test_mixed_traffic_keeps_every_saved_file_intact():
    # Memory is not judged here: sanitizer builds hold freed memory on purpose.
    failures = soak(os.environ["RAZOREZI_BIN"], seconds=40, check_memory=False)
    assert failures == []
