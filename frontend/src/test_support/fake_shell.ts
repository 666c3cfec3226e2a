import { vi } from 'vitest';

export type CommandHandler = (command: string, args?: Record<string, unknown>) => unknown;

// Installs the shell's injected API with an invoke backed by the handler; a
// thrown value becomes the command's rejection.
const closeHandlers = new Set<() => Promise<void>>();

export function installFakeShell(handler: CommandHandler) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => handler(command, args));
  window.__TESS__ = {
    invoke,
    convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
    onCloseRequest: (closeHandler) => {
      closeHandlers.add(closeHandler);
      return () => closeHandlers.delete(closeHandler);
    },
  };
  return invoke;
}

// The user closes the window: resolves when the shell would close it.
export async function requestClose(): Promise<void> {
  await Promise.allSettled([...closeHandlers].map((closeHandler) => closeHandler()));
}

export function removeFakeShell() {
  delete window.__TESS__;
}
