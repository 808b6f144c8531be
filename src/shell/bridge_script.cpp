// SPDX-License-Identifier: MIT
#include "shell/bridge_script.h"

#include "shell/json.h"

namespace quillomar::shell {
namespace {

// The body; its parameters are bound by the function call that bridge_script appends. Objects
// that hold the key or pending calls have no prototype, so no setter of the page sees them, and
// messages are built from strings, so no toJSON of the page sees them either.
constexpr std::string_view kBody = R"JS((function (KEY, OBJECT, METHOD, SIGNAL, NAME) {
  'use strict';
  var root = window;
  if (Object.prototype.hasOwnProperty.call(root, NAME)) return;
  var qt = root.qt;
  var transport = qt && qt.webChannelTransport;
  if (!transport || typeof transport.send !== 'function') return;

  var create = Object.create, freeze = Object.freeze, defineProperty = Object.defineProperty;
  var stringify = JSON.stringify, parse = JSON.parse;
  var PromiseType = Promise, StringType = String;
  var send = transport.send.bind(transport);
  var words = new Uint32Array(4);
  crypto.getRandomValues(words);
  var documentTag = words[0].toString(36) + words[1].toString(36) + words[2].toString(36) + words[3].toString(36);

  var pending = create(null);
  var queue = create(null);
  var queued = 0, callCount = 0, messageCount = 0;
  var answerSignal = null;

  function post(text) {
    if (answerSignal === null) {
      queue[queued++] = text;
    } else {
      send(text);
    }
  }

  function connect(objects) {
    var object = objects && objects[OBJECT];
    var signals = object && object.signals;
    if (!signals) return;
    for (var i = 0; i < signals.length; i++) {
      if (signals[i][0] === SIGNAL) answerSignal = signals[i][1];
    }
    if (answerSignal === null) return;
    send('{"type":7,"object":' + stringify(OBJECT) + ',"signal":' + stringify(answerSignal) + '}');
    for (var k = 0; k < queued; k++) {
      send(queue[k]);
      delete queue[k];
    }
    queued = 0;
  }

  function settle(args) {
    if (!args || typeof args[0] !== 'string') return;
    var entry = pending[args[0]];
    if (!entry) return;
    delete pending[args[0]];
    if (args[1] !== true) {
      entry.reject(StringType(args[2]));
      return;
    }
    var value;
    try {
      value = parse(args[2]);
    } catch (e) {
      entry.reject('Command ' + entry.command + ' gave an answer that is not JSON');
      return;
    }
    entry.resolve(value);
  }

  transport.onmessage = function (event) {
    var message;
    try {
      message = parse(event.data);
    } catch (e) {
      return;
    }
    if (message === null || typeof message !== 'object') return;
    if (message.type === 10 && message.id === 0) {
      connect(message.data);
    } else if (message.type === 1 && message.object === OBJECT && answerSignal !== null &&
               message.signal === answerSignal) {
      settle(message.args);
    }
  };
  try {
    freeze(transport);
    defineProperty(root, 'qt', {value: freeze(qt), writable: false, enumerable: false, configurable: false});
  } catch (e) {
  }

  function invoke(cmd, args, options) {
    if (args === undefined) args = {};
    return new PromiseType(function (resolve, reject) {
      var command = StringType(cmd);
      var argumentText = stringify(args);
      if (argumentText === undefined) argumentText = 'null';
      var id = documentTag + ':' + (++callCount);
      var entry = create(null);
      entry.resolve = resolve;
      entry.reject = reject;
      entry.command = command;
      pending[id] = entry;
      post('{"type":6,"object":' + stringify(OBJECT) + ',"method":' + stringify(METHOD) + ',"args":[' +
           stringify(KEY) + ',' + stringify(id) + ',' + stringify(command) + ',' + stringify(argumentText) +
           '],"id":' + (++messageCount) + '}');
    });
  }

  defineProperty(root, NAME, {
    value: freeze({invoke: freeze(invoke)}),
    writable: false,
    enumerable: false,
    configurable: false
  });
  send('{"type":3,"id":0}');
}))JS";

}  // namespace

// The argument list written here must keep the order of the parameters of kBody (KEY, OBJECT,
// METHOD, SIGNAL, NAME). They are bound by position and all are strings, so two swapped values
// would still give a script that parses and runs, but that calls the wrong thing. With key "k1"
// and a channel of "shell", "call" and "answered", the tail reads ("k1", "shell", "call",
// "answered", "__quillomar_bridge__");
std::string bridge_script(std::string_view key, const BridgeChannel& channel) {
  // The body is a function expression in parentheses and does nothing until the call below is
  // added. When run, it asks the channel for its objects (type 3) and learns the number of the
  // answer signal from the reply (type 10). It then subscribes to that signal (type 7) and sends
  // the calls queued so far. A call made before the reply therefore waits in the queue, and its
  // Promise settles later.
  std::string script(kBody);
  script += '(';
  // json::quote supplies the quotation marks too, so none are written around the values here.
  script += json::quote(key) + ", ";
  // The object and signal names must be those the channel announces in its reply. If either is not
  // found there, the body never learns a signal number, and calls stay queued with their Promises
  // pending.
  script += json::quote(channel.object) + ", ";
  script += json::quote(channel.call_method) + ", ";
  script += json::quote(channel.answer_signal) + ", ";
  // The body returns at once when window already has a property of this name, so running the
  // script twice in one document keeps the first bridge and its pending calls.
  script += json::quote(kBridgeObjectName);
  script += ");\n";
  return script;
}

}  // namespace quillomar::shell
