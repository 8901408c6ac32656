#!/usr/bin/env python3
"""Opens pages in headless chromium and saves a screenshot of each, after SETTLE seconds of
real time (a replay app's service worker does its work outside the page's virtual clock,
so `chromium --screenshot` catches a blank page). Speaks the DevTools protocol over
--remote-debugging-pipe: no port is opened and no package is needed. What the pages write
to their console goes to PNG's name with ".log".
    replay_screenshots.py PROFILE_DIR URL PNG [URL PNG ...]
"""
import base64
import json
import os
import select
import subprocess
import sys
import time

SETTLE = float(os.environ.get("SETTLE", "20"))


class Browser:
    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def protocol_fds():
            # The protocol pipe is the child's fds 3 (commands in) and 4 (answers out); the
            # ends are moved above 4 first, as either may be 3 or 4 already.
            commands, answers = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(commands, 3)
            os.dup2(answers, 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--remote-debugging-pipe", f"--user-data-dir={profile}", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-default-apps", "--no-proxy-server",
             "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             "--window-size=1000,700", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=protocol_fds)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                return None
            ready, _, _ = select.select([self.from_browser], [], [], 0.2)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("chromium closed its protocol pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        message = json.loads(message)
        if message.get("method") == "Target.attachedToTarget":
            # A worker of the page (the replay app's service worker): its console too.
            session = message["params"]["sessionId"]
            for method in ("Runtime.enable", "Log.enable", "Runtime.runIfWaitingForDebugger"):
                self.send(method, session)
        return message

    def send(self, method, session=None, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        return self.next_id

    def call(self, method, session=None, timeout=30, **params):
        sent = self.send(method, session, **params)
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message is None:
                raise RuntimeError(f"no answer to {method}")
            if message.get("id") == sent:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait(self, seconds):
        deadline = time.monotonic() + seconds
        while (message := self._read_message(deadline)) is not None:
            self.events.append(message)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def console_lines(events):
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            yield f"{event.get('sessionId', '')[:6]} console.{params.get('type')}: {text}"
        elif method == "Runtime.exceptionThrown":
            yield f"exception: {params['exceptionDetails'].get('exception', {}).get('description', params['exceptionDetails'].get('text'))}"
        elif method == "Log.entryAdded":
            entry = params["entry"]
            yield f"log.{entry.get('level')}: {entry.get('text')} {entry.get('url', '')}"


def main():
    profile, pairs = sys.argv[1], sys.argv[2:]
    browser = Browser(profile)
    try:
        browser.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)
        # A first visit installs the app's service worker; until it is active the replay
        # frame it serves does not load.
        warm_up = browser.call("Target.createTarget", url=pairs[0])["targetId"]
        browser.wait(SETTLE)
        browser.call("Target.closeTarget", targetId=warm_up)
        for url, png in zip(pairs[0::2], pairs[1::2]):
            target = browser.call("Target.createTarget", url="about:blank")["targetId"]
            session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
            for domain in ("Page", "Runtime", "Log"):
                browser.call(f"{domain}.enable", session=session)
            browser.events.clear()
            browser.call("Page.navigate", session=session, url=url)
            browser.wait(SETTLE)
            shot = browser.call("Page.captureScreenshot", session=session, format="png")
            with open(png, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
            with open(png + ".log", "w") as log:
                log.writelines(line + "\n" for line in console_lines(browser.events))
            browser.call("Target.closeTarget", targetId=target)
            print(f"{url}: {png}")
    finally:
        browser.close()


if __name__ == "__main__":
    main()
