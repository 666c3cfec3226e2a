import type { GenerationCommands } from './commands/generation';
import type { LibraryCommands } from './commands/library';
import type { ShellCommands } from './commands/shell';
import type { StudioCommands } from './commands/studio';
import type { TrendsCommands } from './commands/trends';
import type { VideoCommands } from './commands/video';

// The 30 commands of the native core: each name with the argument object it
// takes and the answer it resolves with. Every call of the page goes through
// this map, so a misspelt name or a wrong argument fails to compile.
export interface CommandMap
  extends ShellCommands,
    LibraryCommands,
    GenerationCommands,
    StudioCommands,
    TrendsCommands,
    VideoCommands {}

export type CommandName = keyof CommandMap;
export type CommandArgs<N extends CommandName> = CommandMap[N]['args'];
export type CommandAnswer<N extends CommandName> = CommandMap[N]['answer'];

// The argument object may be left out when the command takes no required key.
export type ArgsParameter<N extends CommandName> =
  Record<string, never> extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];
