"""A short soak of mixed uploads, downloads, ZIPs and deletions from several
clients at once; the long one is bench/soak.py."""
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
from soak import soak  # noqa: E402
from conftest import wine_keeps_sends_to_a_gone_client  # noqa: E402


# Its abandoned downloads leave the files they sent open under wine, so
# files deleted meanwhile stay in the share.
@wine_keeps_sends_to_a_gone_client
def test_mixed_traffic_keeps_every_saved_file_intact():
    # Memory is not judged here: sanitizer builds hold freed memory on purpose.
    failures = soak(os.environ["RAZOREZI_BIN"], seconds=40, check_memory=False)
    assert failures == []
