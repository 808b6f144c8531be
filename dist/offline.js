// The offline page: asks the program every few seconds whether the platform answers and shows
// the answer with the time of the check. The program itself brings the window back to the live
// chat; this page only reports.
'use strict';

(function () {
  var CHECK_INTERVAL_MS = 5000;
  var main = document.getElementById('offline');
  var checkedAtLine = document.getElementById('checked-at');
  var state = document.getElementById('state');
  var button = document.getElementById('check');
  var bridge = window.__quillomar_bridge__;
  var checking = false;
  var timer = null;

  function time() {
    return new Date().toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  function describe(online, chosen, proxy) {
    if (!online && proxy) return 'the proxy server refuses the way to the platform.';
    if (!online) return 'the platform does not answer.';
    if (chosen) return 'the platform answers.';
    return 'the platform answers. Going back to the live chat…';
  }

  // The state's text is replaced only when it differs: every replacement is announced.
  function show(checkedAt, stateText) {
    checkedAtLine.textContent = checkedAt;
    if (state.textContent !== stateText) state.textContent = stateText;
  }

  function ask(command) {
    return bridge.invoke(command).then(function (answer) { return answer === true; },
                                       function () { return false; });
  }

  function schedule() {
    clearTimeout(timer);
    timer = setTimeout(check, CHECK_INTERVAL_MS);
  }

  // The button stays enabled while a check runs, so keyboard focus never leaves it.
  function check() {
    if (checking) return;
    if (!bridge) {
      show('', 'This page cannot ask Quillomar whether the platform answers.');
      return;
    }
    checking = true;
    button.setAttribute('aria-busy', 'true');
    // Whether the proxy refused is asked after the check, so it is about this check's probe.
    Promise.all([ask('check_online_status'), ask('is_offline_by_choice')]).then(function (answers) {
      return ask('is_proxy_refusing').then(function (proxy) { return answers.concat([proxy]); });
    }).then(function (answers) {
      main.setAttribute('data-mode', answers[1] ? 'chosen' : 'waiting');
      main.setAttribute('data-answer', String(answers[0]));
      show('Last checked at ' + time() + ': ', describe(answers[0], answers[1], answers[2]));
    }).finally(function () {
      checking = false;
      button.removeAttribute('aria-busy');
      schedule();
    });
  }

  // A check the user asks for is announced as it starts, and its answer after it.
  button.addEventListener('click', function () {
    if (checking || !bridge) return check();
    show('', 'Checking whether the platform answers…');
    check();
  });
  window.addEventListener('hashchange', check);
  check();
})();
