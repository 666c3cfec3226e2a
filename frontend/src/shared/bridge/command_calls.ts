import type { ArgsParameter, CommandAnswer, CommandName } from './command_map';
import { isDesktopShell, requireShellApi, shellApi, wireArgs } from './shell_api';

export const NOT_IN_DESKTOP_TEXT = '当前不在客户端环境';

export type IfDesktopAnswer<T> = { available: true; result: T } | { available: false };

// The message of a rejected command: the text itself, an error's message,
// else the JSON form of what was rejected.
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

// One call of the shell's invoke function, rejecting with whatever the shell
// rejected with. An absent argument object is not sent at all.
export async function sendCommand<N extends CommandName>(command: N, ...[args]: ArgsParameter<N>): Promise<CommandAnswer<N>> {
  const api = requireShellApi();
  const answer = args === undefined ? await api.invoke(command) : await api.invoke(command, wireArgs(args));
  return answer as CommandAnswer<N>;
}

async function callShell<N extends CommandName>(command: N, args: ArgsParameter<N>[0]): Promise<CommandAnswer<N>> {
  try {
    return await sendCommand(command, ...([args ?? {}] as ArgsParameter<N>));
  } catch (reason) {
    throw new Error(rejectionText(reason), { cause: reason });
  }
}

// The command's answer inside the shell; null outside it and on any failure,
// so the caller takes its fallback.
export async function invokeLocalOnly<N extends CommandName>(
  command: N,
  ...[args]: ArgsParameter<N>
): Promise<CommandAnswer<N> | null> {
  if (!isDesktopShell()) return null;
  try {
    return await callShell(command, args);
  } catch {
    return null;
  }
}

// For commands without a web path: throws outside the shell and passes the
// command's error text on.
export async function invokeLocalRequired<N extends CommandName>(
  command: N,
  ...[args]: ArgsParameter<N>
): Promise<CommandAnswer<N>> {
  if (!isDesktopShell()) throw new Error(NOT_IN_DESKTOP_TEXT);
  return callShell(command, args);
}

// Inside the shell a failing command throws instead of falling back to the web path.
export async function invokeIfDesktop<N extends CommandName>(
  command: N,
  ...[args]: ArgsParameter<N>
): Promise<IfDesktopAnswer<CommandAnswer<N>>> {
  if (!isDesktopShell()) return { available: false };
  return { available: true, result: await callShell(command, args) };
}

export async function isDesktopRuntime(): Promise<boolean> {
  return isDesktopShell() && shellApi() !== null;
}
