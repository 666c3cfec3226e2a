// The page API that the desktop shell injects before the page runs. A
// rejected invoke carries the command's error text.
export interface ShellApi {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  convertFileSrc(path: string): string;
  mediaSrc?(url: string): string;
  // A channel for messages the shell sends while an operation runs (an
  // update's progress); its id goes into the operation's arguments.
  createChannel?(onMessage: (message: unknown) => void): ShellChannel;
  // Work the window waits for when the user closes it (at most a few
  // seconds); answers the function that takes the handler away.
  onCloseRequest?(handler: () => Promise<void>): () => void;
  // The release feed, the same one the shell's updater reads.
  updateFeedUrl?: string;
}

export interface ShellChannel {
  id: number;
  close(): void;
}

declare global {
  interface Window {
    __TESS__?: ShellApi;
  }
}

// The scheme the shell serves its embedded files under.
export const SHELL_SCHEME = 'tessellarium:';

// The desktop test, made afresh on every call. The local host name alone is
// not taken as proof: a development server on localhost is not the shell.
export function isDesktopShell(): boolean {
  if (typeof window === 'undefined') return false;
  if (window.__TESS__ !== undefined) return true;
  return window.location.protocol === SHELL_SCHEME;
}

export const SHELL_API_MISSING_TEXT = 'desktop shell API unavailable';

// The shell's API, or null in an ordinary browser.
export function shellApi(): ShellApi | null {
  const api = typeof window === 'undefined' ? undefined : window.__TESS__;
  return api && typeof api.invoke === 'function' ? api : null;
}

// The shell's API inside the shell; a rejection when the page claims to be
// inside it but the API is missing (the shell's "loading failure").
export function requireShellApi(): ShellApi {
  const api = shellApi();
  if (!api) throw new Error(SHELL_API_MISSING_TEXT);
  return api;
}

// Runs `handler` before the window closes; nothing outside the shell.
export function onCloseRequest(handler: () => Promise<void>): () => void {
  return shellApi()?.onCloseRequest?.(handler) ?? (() => {});
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

// The arguments as the native side should read them: undefined values left
// out (the field is absent), and any lone surrogate replaced by U+FFFD, which
// the native JSON reader would otherwise refuse along with the whole call
// (see decisions.md: whole-code-points).
export function wireArgs(args: Record<string, unknown>): Record<string, unknown> {
  const text = JSON.stringify(args, (_key, value: unknown) =>
    typeof value === 'string' ? value.replace(LONE_SURROGATE, '\uFFFD') : value,
  );
  return JSON.parse(text) as Record<string, unknown>;
}
