// The video tool commands, run with yt-dlp and ffmpeg.

export interface SubtitleLine {
  start: number;
  end: number;
  text: string;
}

export interface VideoFormat {
  formatId: string;
  ext: string;
  resolution: string;
  filesize: number | null;
  vcodec: string | null;
  acodec: string | null;
}

export interface ParsedVideo {
  ok: boolean;
  id: string;
  title: string;
  uploader: string;
  duration: number | null;
  thumbnail: string | null;
  webpageUrl: string;
  description: string;
  copywriting: string;
  subtitles: SubtitleLine[];
  cookieReceived: boolean;
  formats: VideoFormat[];
}

export interface NativeVideoTask {
  id: string;
  url: string;
  status: string;
  title: string;
  filename: string;
  downloadUrl: string;
  downloadDir: string;
  error: string | null;
  progress: number;
  createdAt: string;
  updatedAt: string;
}

export interface VideoCommands {
  parse_video: { args: { url: string; cookie?: string | null }; answer: ParsedVideo };
  download_video: {
    args: { url: string; cookie?: string | null; format?: string | null };
    answer: { ok: boolean; task: NativeVideoTask };
  };
  get_video_task: { args: { taskId: string }; answer: NativeVideoTask };
  // `replaces`: the preview shown before, which the merge deletes.
  merge_videos: { args: { request: { urls: string[]; replaces?: string } }; answer: { path: string; url: string } };
}
