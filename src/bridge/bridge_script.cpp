// SPDX-License-Identifier: MIT
#include "bridge/bridge_script.h"

#include "base/json.h"

namespace quillomar::bridge {
namespace {

// The body; its parameters are bound by the function call that bridge_script appends. Objects
// that hold the key or pending calls have no prototype, so no setter of the page sees them, and
// messages are built from strings, so no toJSON of the page sees them either.
constexpr std::string_view kBody = R"JS((function (KEY, OBJECT, METHOD, SIGNAL, NAME, OPEN_METHOD, EVENT_SIGNAL, READ_CLIPBOARD, WRITE_CLIPBOARD) {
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
  var later = root.setTimeout.bind(root);
  var listen = root.addEventListener.bind(root);
  var words = new Uint32Array(4);
  crypto.getRandomValues(words);
  var documentTag = words[0].toString(36) + words[1].toString(36) + words[2].toString(36) + words[3].toString(36);

  var pending = create(null);
  var handlers = create(null);
  var queue = create(null);
  var queued = 0, callCount = 0, messageCount = 0, handlerCount = 0;
  var answerSignal = null, eventSignal = null;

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
      if (signals[i][0] === EVENT_SIGNAL) eventSignal = signals[i][1];
    }
    if (answerSignal === null) return;
    send('{"type":7,"object":' + stringify(OBJECT) + ',"signal":' + stringify(answerSignal) + '}');
    if (eventSignal !== null) {
      send('{"type":7,"object":' + stringify(OBJECT) + ',"signal":' + stringify(eventSignal) + '}');
    }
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
      if (entry.handler !== 0) delete handlers[entry.handler];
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

  function deliver(args) {
    if (!args || args[0] !== documentTag) return;
    var handler = handlers[args[1]];
    if (handler === undefined) return;
    if (args[2] === '') {
      delete handlers[args[1]];
      return;
    }
    var value;
    try {
      value = parse(args[2]);
    } catch (e) {
      return;
    }
    try {
      handler(value);
    } catch (e) {
      later(function () { throw e; }, 0);
    }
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
    } else if (message.type === 1 && message.object === OBJECT && eventSignal !== null &&
               message.signal === eventSignal) {
      deliver(message.args);
    }
  };
  try {
    freeze(transport);
    defineProperty(root, 'qt', {value: freeze(qt), writable: false, enumerable: false, configurable: false});
  } catch (e) {
  }

  function request(command, method, extra) {
    return new PromiseType(function (resolve, reject) {
      var id = documentTag + ':' + (++callCount);
      var entry = create(null);
      entry.resolve = resolve;
      entry.reject = reject;
      entry.command = command;
      entry.handler = 0;
      pending[id] = entry;
      post('{"type":6,"object":' + stringify(OBJECT) + ',"method":' + stringify(method) + ',"args":[' +
           stringify(KEY) + ',' + stringify(id) + extra + '],"id":' + (++messageCount) + '}');
    });
  }

  var clipboard = root.Clipboard && root.Clipboard.prototype;
  var Refusal = root.DOMException;
  if (clipboard && Refusal) {
    var refuse = function (text) { throw new Refusal(StringType(text), 'NotAllowedError'); };
    defineProperty(clipboard, 'readText', {
      value: function readText() { return request('clipboard.readText', READ_CLIPBOARD, '').then(null, refuse); },
      writable: true, enumerable: true, configurable: true
    });
    defineProperty(clipboard, 'writeText', {
      value: function writeText(text) {
        var extra = ',' + stringify(StringType(text));
        return request('clipboard.writeText', WRITE_CLIPBOARD, extra).then(function () {}, refuse);
      },
      writable: true, enumerable: true, configurable: true
    });
  }

  function invoke(cmd, args, options) {
    if (args === undefined) args = {};
    return new PromiseType(function (resolve, reject) {
      var command = StringType(cmd);
      var handler = 0;
      var argumentText = stringify(args, function (key, value) {
        if (this === args && key === 'handler' && typeof value === 'function' && handler === 0) {
          handler = ++handlerCount;
          handlers[handler] = value;
          return handler;
        }
        return value;
      });
      if (argumentText === undefined) argumentText = 'null';
      var id = documentTag + ':' + (++callCount);
      var entry = create(null);
      entry.resolve = resolve;
      entry.reject = reject;
      entry.command = command;
      entry.handler = handler;
      pending[id] = entry;
      post('{"type":6,"object":' + stringify(OBJECT) + ',"method":' + stringify(METHOD) + ',"args":[' +
           stringify(KEY) + ',' + stringify(id) + ',' + stringify(command) + ',' + stringify(argumentText) +
           '],"id":' + (++messageCount) + '}');
    });
  }

  function announce() {
    post('{"type":6,"object":' + stringify(OBJECT) + ',"method":' + stringify(OPEN_METHOD) + ',"args":[' +
         stringify(KEY) + ',' + stringify(documentTag) + '],"id":' + (++messageCount) + '}');
  }

  defineProperty(root, NAME, {
    value: freeze({invoke: freeze(invoke)}),
    writable: false,
    enumerable: false,
    configurable: false
  });
  announce();
  listen('pageshow', function (event) {
    if (event.isTrusted && event.persisted) announce();
  });
  send('{"type":3,"id":0}');
}))JS";

}  // namespace

// Builds the page script by putting a call after the function in kBody. The nine arguments bind by
// position, so their order must stay that of the parameters, from KEY to WRITE_CLIPBOARD. In the
// page, the function asks the channel for its objects and queues outgoing messages until connect
// finds the answer signal in the reply; it then subscribes and sends the queue in order. Answers
// reach the waiting promise through settle, and events reach kept handlers through deliver.
std::string bridge_script(std::string_view key, const BridgeChannel& channel) {
  std::string script(kBody);
  // The appended call runs the function as soon as the script is evaluated. It returns without
  // defining anything when the window has no transport with a send function.
  script += '(';
  // KEY goes first in the args of every type 6 message: calls, clipboard requests and the
  // announcement.
  script += json::quote(key) + ", ";
  // OBJECT is looked up in the reply to the script's type 3 message. If it is not there, or does
  // not list the answer signal, connect returns early, and queued messages stay unsent with their
  // promises pending.
  script += json::quote(channel.object) + ", ";
  // METHOD is what invoke calls, with the arguments as JSON text. While that text is made, a
  // function under "handler" is swapped for a number, so the first {handler: f} of a document is
  // sent as {"handler":1}. The test of "this" against args limits the swap to the top level. A
  // value that has no JSON text, such as a bare function, is sent as null.
  script += json::quote(channel.call_method) + ", ";
  // SIGNAL is matched by name once, to learn the number by which later messages are recognised.
  // settle removes the pending entry before it resolves or rejects, so a second answer with the
  // same id finds nothing. Only an ok of exactly true counts as success; after a refusal the
  // call's handler is dropped as well.
  script += json::quote(channel.answer_signal) + ", ";
  // NAME is also tested as an own property of the window at the start, so a second run in the same
  // document leaves the first object, its tag and its pending calls in place.
  script += json::quote(kBridgeObjectName) + ", ";
  // OPEN_METHOD is posted before page scripts can call invoke, so the announcement stands first in
  // the queue and goes out ahead of the calls. The repeat on pageshow requires isTrusted, so an
  // event dispatched by a page script does not cause one.
  script += json::quote(channel.open_method) + ", ";
  // EVENT_SIGNAL may be absent from the object: calls then still work and only deliveries are
  // lost. deliver compares the document tag first because handler numbers start at 1 in every
  // document, and a number alone could pick the wrong document's function.
  script += json::quote(channel.event_signal) + ", ";
  // READ_CLIPBOARD is requested with the key and id alone. The entry shares the pending table with
  // invoke and has handler 0, so a refusal has no handler to forget.
  script += json::quote(channel.read_clipboard_method) + ", ";
  // WRITE_CLIPBOARD gets the text as a third argument, turned into a string first. Its answer is
  // discarded, so writeText resolves with undefined.
  script += json::quote(channel.write_clipboard_method);
  script += ");\n";
  return script;
}

}  // namespace quillomar::bridge
