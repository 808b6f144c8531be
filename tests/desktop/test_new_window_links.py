# SPDX-License-Identifier: MIT
"""Links that ask for a new window open in the user's browser (http, https, mailto) or nowhere."""
import time

from conftest import LIVE_URL, wait_for
from fake_opener import launch_with_opener, opened


def test_new_window_links_go_to_the_browser_and_the_window_stays(launch, platform, tmp_path):
    _, devtools, record = launch_with_opener(launch, platform, tmp_path, loaded=False)
    for url in ["https://example.org/a", "mailto:someone@example.org", "file:///etc/passwd",
                "javascript:alert(1)", "http://example.org/b"]:
        devtools.evaluate(f"window.open({url!r}, '_blank'); true", await_promise=False)
    wait_for(lambda: len(opened(record)) >= 3, 20, message="the browser to be asked")
    time.sleep(1)  # anything else that would be opened arrives by now
    assert sorted(opened(record)) == sorted(
        ["https://example.org/a", "mailto:someone@example.org", "http://example.org/b"])
    assert devtools.current_url() == LIVE_URL
    assert len(devtools.targets()) == 1  # no second web view was made
