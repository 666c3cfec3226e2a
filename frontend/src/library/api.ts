import type { ArgsParameter, CommandAnswer, CommandName } from '../shared/bridge/command_map';
import { sendCommand } from '../shared/bridge/command_calls';
import { isDesktopShell } from '../shared/bridge/shell_api';

export type StoreCommand = Extract<CommandName, `db_${string}`>;

// The store is the shell's: a browser has none.
export function storeAvailable(): boolean {
  return typeof window !== 'undefined' && isDesktopShell();
}

// A store command's answer, or null outside the shell and on any failure
// (which only shows as a console warning).
export async function invokeSqlite<N extends StoreCommand>(
  command: N,
  ...args: ArgsParameter<N>
): Promise<CommandAnswer<N> | null> {
  if (!storeAvailable()) return null;
  try {
    return (await sendCommand(command, ...args)) ?? null;
  } catch (error) {
    console.warn(`SQLite command failed: ${command}`, error);
    return null;
  }
}

// Tells a failed call apart from a null answer: the answer in an object, or
// null outside the shell and on any failure.
export async function invokeSqliteOutcome<N extends StoreCommand>(
  command: N,
  ...args: ArgsParameter<N>
): Promise<{ answer: CommandAnswer<N> } | null> {
  if (!storeAvailable()) return null;
  try {
    return { answer: await sendCommand(command, ...args) };
  } catch (error) {
    console.warn(`SQLite command failed: ${command}`, error);
    return null;
  }
}
